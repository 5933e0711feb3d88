// Makes a window the target of the local web server's messages for as long as it lives. It holds the server
// itself, so the server exists before any map page is made: a page's first request can arrive before its
// pane has the page's view.
#pragma once

#include "browse/web/WebServer.h"

class CServerTarget {
  public:
    explicit CServerTarget(HWND window) : m_server(CWebServer::Acquire()) {
        m_server->SetTargetWindow(window);
    }
    ~CServerTarget() {
        m_server->RestoreTargetWindow();
        CWebServer::Release();
    }
    CServerTarget(const CServerTarget&) = delete;
    CServerTarget& operator=(const CServerTarget&) = delete;

  private:
    CWebServer* m_server;
};
