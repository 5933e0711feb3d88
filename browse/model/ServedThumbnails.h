// What the UI side tells the local web server when something its thumbnail routes read may have changed
// (the grid's focus or lists, a medium's thumbnail, the map's markers, the library shown): the server then
// reads the next thumbnail request anew instead of answering with the reply it kept. Call it on the UI
// thread where the change happens; without a server it does nothing. The model declares it for the panes;
// web/ServedThumbnails.cpp defines it beside the server.
#pragma once

void ServedThumbnailsChanged();
