// The file an encoder writes: opened for writing at construction and removed again at destruction unless the
// encoder declared it complete, so a failed write never leaves half a picture behind.
#pragma once

#include <cstdio>
#include <string>

namespace gfx {

class KitFileOut {
  public:
    explicit KitFileOut(const char* path, bool open = true) : m_path(path ? path : "") {
        if (open && path) m_file = std::fopen(path, "wb");
        m_created = m_file != nullptr || !open;
    }
    ~KitFileOut() {
        const bool closed = Close();
        if (!(m_complete && closed) && m_created) std::remove(m_path.c_str());
    }
    KitFileOut(const KitFileOut&) = delete;
    KitFileOut& operator=(const KitFileOut&) = delete;

    std::FILE* File() const { return m_file; }
    const char* Path() const { return m_path.c_str(); }
    // The encoder wrote everything (the file still has to close cleanly to be kept).
    void Complete() { m_complete = true; }

  private:
    bool Close() {
        if (!m_file) return true;
        const bool ok = std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }

    std::string m_path;
    std::FILE* m_file = nullptr;
    bool m_created = false;
    bool m_complete = false;
};

}  // namespace gfx
