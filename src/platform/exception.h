#pragma once
// The root of the system's exception classes. Failures carry a message in the
// system's own words (Russian); an interface operation hands that text to the client
// as its error, so the text is the contract, not the class.
#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) { }
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    // The class name as the platform reports it in error texts ("EConvertError", ...).
    virtual const char* className() const noexcept { return "Exception"; }

private:
    QString message_;
    QByteArray utf8_;
};

// Declares an exception class derived from Base with the given name.
#define ZUVO_DECLARE_EXCEPTION(Name, Base)                                                                             \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        const char* className() const noexcept override { return #Name; }                                              \
    };
