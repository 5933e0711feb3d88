// The borderless picture window shown while the library starts (splash mode) and, from the help menu and the
// tray, as the about box (about mode): the skin picture "splash.jp" with one line of text, the version and
// a copyright line. Its layout belongs to the program itself (not to the language module).
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Afx.h"

class CDIB;
class CMyApp;

class CSplashDlg : public CWnd {
  public:
    static constexpr int kSplashMode = 0;
    static constexpr int kAboutMode = 1;
    // The window's size without a picture.
    static constexpr int kTemplateWidth = 480;
    static constexpr int kTemplateHeight = 270;
    static constexpr const char* kPictureName = "splash.jp";
    static constexpr const char* kVersion = "1.2.0.125 beta";

    // The picture comes from the application's skin folder; the window centres on its main frame unless that
    // is maximised.
    CSplashDlg(int mode, const CMyApp& app);
    ~CSplashDlg() override;

    void SetText(std::string text) { m_text = std::move(text); }
    const std::string& Text() const { return m_text; }
    bool HasPicture() const { return m_picture != nullptr; }

    // Makes the window (hidden) over `parent`, loads the picture and places the window.
    bool CreateSplash(CWnd* parent);
    // About mode: runs modally over the owner until a click; IDOK, or -1 when the window could not be made.
    int RunAbout(CWnd* owner);

  protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

  private:
    void LoadAndPlace();

    std::string m_text;
    int m_mode;
    const CMyApp& m_app;
    std::unique_ptr<CDIB> m_picture;
    CFont m_textFont;
    CFont m_smallFont;
};
