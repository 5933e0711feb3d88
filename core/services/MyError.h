// The exception family thrown by codecs, image blocks, surfaces and the skin loader. Each object carries only
// a short text; catch sites tell failures apart by class.
#pragma once
#include <exception>
#include <memory>

#include "platform/base/Types.h"

class EMyError : public std::exception {
  public:
    // Size of the text block that Format fills; texts keep at most kTextCapacity - 1 characters.
    static constexpr int kTextCapacity = 1024;

    EMyError() = default;
    EMyError(const EMyError& other);
    EMyError& operator=(const EMyError& other);
    EMyError(EMyError&&) noexcept = default;
    EMyError& operator=(EMyError&&) noexcept = default;
    ~EMyError() override = default;

    // Shows the text in an error message box; does nothing when there is no text.
    virtual void ShowMessage(HWND owner, const char* caption) const;

    // printf-style formatting into the text block, cut at kTextCapacity - 1 characters. When the block cannot
    // be allocated the text stays null.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The message text, or null when none was set.
    const char* GetText() const noexcept { return text.get(); }
    const char* what() const noexcept override { return text ? text.get() : ""; }

  protected:
    // Null, or a block of kTextCapacity bytes (made by Format, or by copying another error's text).
    std::unique_ptr<char[]> text;
};

class EMyFileFormatError : public EMyError {
  public:
    EMyFileFormatError() { Format("file format error"); }
};

class EMyFileEnd : public EMyError {
  public:
    EMyFileEnd() { Format("file end"); }
};

class EMyDDrawError : public EMyError {
  public:
    EMyDDrawError() { Format("directdraw error"); }
};

class EMyDDrawBusyError : public EMyDDrawError {
  public:
    // The base part has formatted its own text already; this overwrites it in the same block.
    EMyDDrawBusyError() { Format("directdraw busy error"); }
};

class EMyInternalError : public EMyError {
  public:
    EMyInternalError() { Format("internal error"); }
};

class EMyNULLPointerError : public EMyError {
  public:
    EMyNULLPointerError() { Format("null pointer error"); }
};

class EMyUIError : public EMyError {
  public:
    EMyUIError() { Format("UI Component error"); }
};
