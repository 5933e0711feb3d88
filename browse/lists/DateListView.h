// The date list of the left view: the tree list over the date view's rows (years, months, days with their
// media counts). Clicking a row scrolls the grid to that date's group; in the dates view the search bar
// searches through it and the grid shows the result groups.
#pragma once

#include <memory>
#include <string>

#include "browse/lists/NavListHost.h"
#include "browse/lists/TreeListView.h"
#include "core/db/TagTable.h"

class CTagModel;

class CDateListView : public CTagListView {
  public:
    // The host (the grid the list scrolls and captions) outlives the list.
    CDateListView(CTagModel& model, INavListHost& host) : CTagListView(host), m_model(model), m_host(host) {}

    // Takes the rows of the model's current view; false when it has none to show, and then shows none.
    bool Reload();
    // Lets go of the rows and the search results: the library they belong to is being switched.
    void Reset();
    // Groups the dates view by picture time (0) or import time (1): the model's date list is rebuilt (a
    // shown list that pointed into the old one points into the new one) and the rows reloaded. False when
    // the order is already that one.
    bool SetDateOrder(int order);
    // Searches media by tag, place, folder and file name; false when nothing was searched or the database
    // failed (the grid then keeps what it showed).
    bool Search(const char* text);
    // Redraws the visible row whose first medium is this one and that has no row picture yet (a thumbnail
    // that just arrived); false when no such row shows.
    bool RedrawRowOfMedia(const CMedia& media);
    // Sets the grid's caption for the list (the search results or a category list).
    void UpdateHeader(const CTagTable::NodeList* list);

    const CTagTable::NodeList& Results() const { return m_results; }
    const std::string& Caption() const { return m_caption; }
    const std::string& LastSearch() const { return m_lastSearch; }

  protected:
    std::string RowCaption(CTagTree* node) const override;
    void OnRowActivated(int row) override;
    bool TakesMediaDrags() const override { return m_host.HasMediaGrid(); }

  private:
    void OpenRow(int row);
    void DropRows();

    CTagModel& m_model;
    INavListHost& m_host;
    int m_viewIndex = -1;
    std::string m_lastSearch;
    CTagTable::NodeList m_results;
    std::string m_caption;
};
