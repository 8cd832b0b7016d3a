#include "services/FeedbackContext.h"

#include <QMetaObject>
#include <QThreadPool>

#include "platform/process/ToolDiscovery.h"

namespace marovelle {

FeedbackContext& FeedbackContext::shared() {
    static FeedbackContext* context = new FeedbackContext;
    return *context;
}

FeedbackContext::FeedbackContext(QObject* parent) : QObject(parent) {}

FeedbackContext::~FeedbackContext() = default;

void FeedbackContext::collectToolVersions(std::function<void()> done) {
    QPointer<FeedbackContext> self(this);
    // Low priority: nobody waits for it.
    QThreadPool::globalInstance()->start(
        [self, done = std::move(done)] {
            std::optional<QString> version;
            if (const auto ffmpeg = findExecutable(QStringLiteral("ffmpeg")))
                version = toolVersion(*ffmpeg);
            QMetaObject::invokeMethod(self.data(), [self, version, done] {
                if (!self)
                    return;
                self->m_tools = version;
                if (done)
                    done();
            });
        },
        -1);
}

}  // namespace marovelle
