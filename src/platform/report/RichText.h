#pragma once

// Rich text kept as RTF (files, blobs, templates): read into a QTextDocument and written
// back from one. Qt reads no RTF, so this is our own reader and writer for the subset
// the editors and the reports use: fonts and their code pages, colours, sizes, bold,
// italic, underline, strike-out, super- and subscript, protection, alignment, indents,
// spacing, bullets, tabs, line and page breaks, PNG and JPEG pictures, field results.
//
// Every RTF comes from outside, so the reader is bounded (size, nesting, words,
// parameters, pictures, characters, time) and answers a refusal with its reason; a
// refused text leaves the document as it was.

#include <QByteArray>
#include <QString>
#include <QTextFormat>

class QTextDocument;

namespace kv::report {

// The character property that marks protected text (the editor refuses changes in it).
constexpr int kRtfProtectedProperty = QTextFormat::UserProperty + 0x52;

struct RtfLimits {
    qint64 maxInputBytes = qint64(32) << 20;
    int maxGroupDepth = 128;
    int maxWordLetters = 32;
    qint64 maxPictureBytes = qint64(16) << 20; // decoded
    int maxPictureSide = 10000;                // pixels, each way
    qint64 maxCharacters = 5'000'000;
    int maxMilliseconds = 20'000;
};

struct RtfStatus {
    bool ok = true;
    QString reason; // why it was refused, in the user's words
    // "O texto RTF não pode ser lido: <reason>." (empty when read).
    QString message() const;
    explicit operator bool() const { return ok; }
};

// Whether the bytes are RTF: they start with "{\rtf" (blanks before it allowed).
bool IsRtf(const QByteArray& bytes);

// Reads RTF into the document, replacing what it held. On refusal the document is left
// untouched.
RtfStatus ReadRtf(const QByteArray& bytes, QTextDocument& doc, const RtfLimits& limits = {});

// RTF when the bytes are RTF, else plain text decoded as a text file of others
// (kv::DecodeTextFile); within the same size and character limits.
RtfStatus ReadRichOrPlainText(const QByteArray& bytes, QTextDocument& doc, const RtfLimits& limits = {});

// The document as RTF: Windows-1252 bytes, "\uN?" for other characters, pictures as PNG.
// The same document gives the same bytes.
QByteArray WriteRtf(const QTextDocument& doc);

} // namespace kv::report
