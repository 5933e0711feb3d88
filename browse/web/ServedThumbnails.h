// The process's web server, when there is one, forgets the thumbnail replies it kept: what the hosts of the
// grid and the map panes, and the tag model's map-page hooks, answer a served-thumbnails change with.
#pragma once

void ForgetServedThumbnails();
