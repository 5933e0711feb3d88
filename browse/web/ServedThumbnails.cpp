#include "browse/model/ServedThumbnails.h"

#include "browse/web/WebServer.h"

void ServedThumbnailsChanged() {
    if (CWebServer* server = CWebServer::Instance()) {
        server->ForgetThumbnails();
    }
}
