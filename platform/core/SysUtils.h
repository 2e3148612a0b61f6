#pragma once

#include <stdexcept>
#include <string>

// The base class of every exception the system raises: a message and nothing
// else. Callers that only need to know that something failed catch this.
class Exception : public std::runtime_error
{
public:
    explicit Exception(const std::string& Msg) : std::runtime_error(Msg) {}
    std::string Message() const { return what(); }
};

// Raised by the numeric variant when a value cannot take the asked form.
class EVariantError : public Exception
{
public:
    using Exception::Exception;
};

// Raised when the operating system refuses a call: the message names what
// failed and carries the system's error code and text.
class EOSError : public Exception
{
public:
    EOSError(const std::string& What, int Code);
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};
