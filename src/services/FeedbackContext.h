#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace marovelle {

class BackgroundWork;

// What a feedback report tells about the running program. The application owns the one
// instance; the application's objects are held weakly. Main thread only.
class FeedbackContext : public QObject {
    Q_OBJECT

public:
    explicit FeedbackContext(QObject* parent = nullptr);
    ~FeedbackContext() override;

    QPointer<QObject> player;
    QPointer<QObject> engine;
    QPointer<QObject> ui;
    QPointer<QObject> library;
    QPointer<QObject> account;

    // ffmpeg's version line, once asked.
    const std::optional<QString>& tools() const { return m_tools; }
    void setTools(const std::optional<QString>& tools) { m_tools = tools; }

    // Asks ffmpeg for its version as idle work of `work` and stores the line in `tools`;
    // `done` runs on the main thread afterwards.
    void collectToolVersions(BackgroundWork& work, std::function<void()> done = {});

private:
    std::optional<QString> m_tools;
};

}  // namespace marovelle
