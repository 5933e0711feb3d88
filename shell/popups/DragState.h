// The two drag flags of the application: a drag inside the window carries no data, so the drag source sets
// one of them for the whole drag (tags or places from the left lists, media from the grid) and the drop
// targets, the splitter and the crash path read them. The application object will own them; until it
// exists they live here. Any thread may read them (the crash path runs on the crashing thread).
#pragma once

namespace shell {

bool IsTagDragActive();
void SetTagDragActive(bool active);
bool IsMediaDragActive();
void SetMediaDragActive(bool active);

}  // namespace shell
