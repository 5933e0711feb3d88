// What the search bar asks of the window that hosts it: the text searched as the view shown asks, on the
// earth pane's map, through the date list or through the navigation list. The host outlives the bar; the main
// frame implements it.
#pragma once

#include <string>

class ISearchBarHost {
  public:
    virtual ~ISearchBarHost() = default;

    // A place to find on the earth pane's map; false when the pane is not up.
    virtual bool LocatePlaceOnMap(const std::string& text) = 0;
    // Closes the single-media view when it is open over the grid.
    virtual void CloseSingleView() = 0;
    // Media grouped by date that match the text, shown in the grid through the date list.
    virtual void SearchDates(const std::string& text) = 0;
    // Media found by tag, place and name, shown in the grid through the navigation list.
    virtual void SearchTagMedia(const std::string& text) = 0;
};
