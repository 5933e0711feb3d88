/*
 * Runs one decode at a time on a worker thread and passes the image to the document together with
 * the cancel flag. Start resets both flags before launching; stopping and destruction set the
 * cancel flag before waiting for the thread.
 */
#include "import/editor/RefineWorker.h"

#include "import/editor/EditDoc.h"

CRefineWorker::CRefineWorker(CEditWorker& document) : CWorkerThread(kRefineStopLimit), m_document(document) {}

CRefineWorker::~CRefineWorker() {
    m_cancel.store(1);
    StopBeforeDestruction();
}

int CRefineWorker::Start() {
    if (!m_media || HasThread()) return 0;
    m_done.store(false, std::memory_order_release);
    m_cancel.store(0);
    return LaunchThread([this] { Load(); });
}

int CRefineWorker::Stop() {
    m_cancel.store(1);
    return CWorkerThread::Stop();
}

void CRefineWorker::Load() {
    auto image = m_document.DecodeFullImage(*m_media, &m_cancel);
    m_document.InstallRefined(std::move(image), m_cancel);
    m_done.store(true, std::memory_order_release);
}
