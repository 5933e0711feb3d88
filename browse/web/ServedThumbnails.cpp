/*
 * Asks the current web server, if there is one, to drop its thumbnails.
 */
#include "browse/web/ServedThumbnails.h"

#include "browse/web/WebServer.h"

void ForgetServedThumbnails() {
    if (CWebServer* server = CWebServer::Instance()) server->ForgetThumbnails();
}
