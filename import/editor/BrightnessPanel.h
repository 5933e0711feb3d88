// The brightness and whiteness tool's panel: a nine-point curve of each (darkest tones on the left), six
// preset buttons per curve that bend it, and the flatten-brightness-distribution slider.
#pragma once

#include <memory>
#include <vector>

#include "import/editor/ToolPanel.h"

class CGraphButton;

class CBrightnessPanel : public CToolPanel {
  public:
    static constexpr int kBrightnessSliderId = 600;  // 600..608
    static constexpr int kWhitenessSliderId = 700;   // 700..708
    static constexpr int kFlattenSliderId = 750;
    static constexpr int kBrightnessPresetId = 800;  // 800..805
    static constexpr int kWhitenessPresetId = 806;   // 806..811

    explicit CBrightnessPanel(IEditToolPane& pane);
    ~CBrightnessPanel() override;

    CGraphButton* PresetButton(int id) const;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnPreset(UINT id);
    afx_msg LRESULT OnReset(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    void ClearValues();
    void AddPresetButtons(int firstId, int top);
    // Preview on every position of a drag, hand to the document on release and on a click.
    void PreviewAndQueue(UINT code, int operation);

    std::vector<std::unique_ptr<CGraphButton>> m_presets;
};
