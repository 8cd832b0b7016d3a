#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "library/model/Job.h"

namespace marovelle {

// The colour of each import state, for the status badge and every job row.
QColor jobStateTint(Job::State::Case state, bool dark);

// What a track's status badge shows: its import state, or that its file is missing.
class StatusBadgeLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int state READ state WRITE setState NOTIFY changed)  // a Job::State case
    Q_PROPERTY(bool missing READ missing WRITE setMissing NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    // A spinning indicator instead of a symbol.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)

public:
    using QObject::QObject;

    int state() const { return m_state; }
    void setState(int state);
    bool missing() const { return m_missing; }
    void setMissing(bool missing);
    bool dark() const { return m_dark; }
    void setDark(bool dark);

    QColor color() const;
    bool busy() const;
    QString symbol() const;
    QString label() const;

signals:
    void changed();

private:
    Job::State::Case kind() const { return Job::State::Case(m_state); }

    int m_state = Job::State::done;
    bool m_missing = false;
    bool m_dark = true;
};

}  // namespace marovelle
