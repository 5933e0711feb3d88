// The plain modal progress window that long loops on the UI thread drive item by item: a bar picture of the
// skin, "<text>:<percent>%", an optional thumbnail of the item and "Press ESC to stop". Escape (when
// stoppable) or closing it sets the stop flag; the loop sees it in SetProgress's result and asks whether
// to stop. One exists at a time.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/WinUser.h"

class CDIB;
class CWnd;

class CProgressWnd {
  public:
    // Shows the window at once over the owner, which is disabled while it is up.
    explicit CProgressWnd(CWnd* owner);
    virtual ~CProgressWnd();
    CProgressWnd(const CProgressWnd&) = delete;
    CProgressWnd& operator=(const CProgressWnd&) = delete;

    // 0 when stopped, else 1; takes the thumbnail.
    virtual int SetProgress(unsigned position, unsigned total, std::unique_ptr<CDIB> thumbnail);
    // Optionally a new (non-empty) text; reloads the pictures, clears the stop flag and the bar. 1.
    virtual int Reset(const char* text);
    virtual void ClearStop() { m_stopped = false; }
    // Asks the question (or the one set before) with a Yes/No box: 1 to stop, 0 to go on.
    virtual int AskStop(const char* question);
    virtual void SetTextId(UINT id, BOOL redraw);
    virtual void SetText(const char* text, BOOL redraw);
    virtual void SetQuestionId(UINT id);
    virtual HWND GetWindow() const { return m_window; }
    // Dispatches the window's pending messages; the stop flag.
    virtual BOOL PumpMessages();
    virtual unsigned GetLastPosition() const { return m_lastPosition; }
    virtual void SetStoppable(BOOL stoppable) { m_stoppable = stoppable != 0; }
    virtual void Repaint();

    // What the last painting showed.
    int BarWidth() const { return m_barWidth; }
    const std::string& ShownText() const { return m_shownText; }
    bool Stopped() const { return m_stopped; }
    int Paints() const { return m_paints; }

    static constexpr std::size_t kMaxText = 249;
    static constexpr std::size_t kMaxQuestion = 259;

  private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void LoadPictures();
    void Paint(HDC dc);

    CWnd* m_owner = nullptr;
    HWND m_window = nullptr;
    std::unique_ptr<CDIB> m_background;
    std::unique_ptr<CDIB> m_bar;
    std::unique_ptr<CDIB> m_canvas;
    std::unique_ptr<CDIB> m_thumbnail;
    RECT m_thumbnailRect{};
    unsigned m_lastPosition = unsigned(-1);
    unsigned m_current = 0;
    unsigned m_total = 0;
    int m_barWidth = 0;
    std::string m_text;
    std::string m_question;
    std::string m_shownText;
    bool m_stopped = false;
    bool m_stoppable = true;
    int m_paints = 0;
};
