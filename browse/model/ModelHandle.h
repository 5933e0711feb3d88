// A pane's hold on the tag model: a borrowed one (tests, hosts that own theirs), or the shared model taken
// for the life of the holder.
#pragma once

#include "browse/model/TagModel.h"

class ModelHandle {
  public:
    explicit ModelHandle(CTagModel* borrowed)
        : m_model(borrowed ? borrowed : CTagModel::Acquire()), m_shared(borrowed == nullptr) {}
    ~ModelHandle() {
        if (m_shared) CTagModel::Release();
    }
    ModelHandle(const ModelHandle&) = delete;
    ModelHandle& operator=(const ModelHandle&) = delete;

    CTagModel& operator*() const { return *m_model; }
    CTagModel* operator->() const { return m_model; }
    CTagModel* get() const { return m_model; }

  private:
    CTagModel* m_model;
    bool m_shared;
};
