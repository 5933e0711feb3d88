// A small translucent line of white text on black that a media pane floats over its picture (the download
// progress of a cloud medium). It never takes the activation from the main window.
#pragma once

#include <string>

#include "platform/ui/Afx.h"

class CCaptionPopup : public CWnd {
  public:
    static constexpr int kHeight = 20;
    static constexpr std::size_t kMaxTextBytes = 199;
    static constexpr BYTE kAlpha = 180;

    explicit CCaptionPopup(const char* text = "");
    ~CCaptionPopup() override;

    // A hidden layered popup owned by the parent, fitted to the text; FALSE when it cannot be made.
    BOOL Create(CWnd* parent, const RECT& rect);
    // Keeps at most 199 bytes (never half a character), fits the width and repaints at once.
    void SetText(const char* text);
    // Width := the text's width in the popup's font + 10; the window follows when the width changed.
    void FitToText();

    const std::string& Text() const { return m_text; }
    int Width() const { return m_width; }

  protected:
    afx_msg void OnPaint();
    afx_msg int OnMouseActivate(CWnd* topLevel, UINT hitTest, UINT message);
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

  private:
    void CopyText(const char* text);

    CFont m_font;
    std::string m_text;
    int m_width = 0;
};
