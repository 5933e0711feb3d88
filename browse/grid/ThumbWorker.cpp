#include "browse/grid/ThumbWorker.h"

#include "media/image/ImgBlock.h"

CThumbWorker::CThumbWorker(LoaderFactory makeLoader, HWND notify)
    : m_makeLoader(std::move(makeLoader)), m_notify(notify) {}
CThumbWorker::~CThumbWorker() = default;
void CThumbWorker::Request(const std::vector<ThumbRequest>&) {}
void CThumbWorker::CancelAll() {}
void CThumbWorker::Pause(bool) {}
size_t CThumbWorker::Pending() const {
    return 0;
}
void CThumbWorker::Run() {}
