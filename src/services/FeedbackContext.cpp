#include "services/FeedbackContext.h"


#include "platform/process/ToolDiscovery.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {

FeedbackContext::FeedbackContext(QObject* parent) : QObject(parent) {}

FeedbackContext::~FeedbackContext() = default;

void FeedbackContext::collectToolVersions(BackgroundWork& work, std::function<void()> done) {
    // Idle: nobody waits for it.
    work.run(
        BackgroundWork::Priority::idle,
        [] {
            const auto ffmpeg = findExecutable(QStringLiteral("ffmpeg"));
            return ffmpeg ? toolVersion(*ffmpeg) : std::nullopt;
        },
        this,
        [this, done = std::move(done)](const std::optional<QString>& version) {
            m_tools = version;
            if (done)
                done();
        });
}

}  // namespace marovelle
