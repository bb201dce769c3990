#pragma once

#include "platform/data/Messages.h"

#include <QList>
#include <QMutex>
#include <QStringList>

namespace kvtest {

// Records every message the code under test shows, in place of the screen, and answers
// each with `answer`. A fixture derives from it to have `texts`, `kinds`, `titles` and
// `answer` as its own members.
struct MessageLog {
    QStringList texts;
    QList<kv::MessageKind> kinds;
    QStringList titles;
    // What the boxes answer: the buttons' values (kv::AnswerYes, kv::AnswerCancel, ...).
    int answer = kv::AnswerYes;
    // All the texts in one line, for assertion messages.
    std::string shown() const { return texts.join(QStringLiteral(" | ")).toStdString(); }

private:
    // Engines running on several threads report at once.
    QMutex m_mutex;
    kv::ScopedMessageSink m_sink{[this](kv::MessageKind kind, const QString& title, const QString& text) {
        QMutexLocker lock(&m_mutex);
        kinds << kind;
        titles << title;
        texts << text;
        return answer;
    }};
};

} // namespace kvtest
