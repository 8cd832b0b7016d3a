// Taking a file the library plays as it is over into the music folder.

#include <QFile>

#include <expected>

#include "text/TextLookup.h"
#include "library/import/FileTakeOver.h"
#include "library/import/ImportPipeline.h"
#include "library/import/OutputNaming.h"
#include "library/settings/AppSettings.h"

namespace marovelle {

void ImportPipeline::takeOverFile(const QUuid& jobID, const QString& source, const std::optional<TrackMeta>& overrides,
                                  const std::optional<AudioAnalysis>& analysis, Done done) {
    m_queue.checkpoint(jobID, [=, this](bool goOn) {
        const std::optional<Job> job = goOn ? m_tracks.job(jobID) : std::nullopt;
        if (!job) {
            done();
            return;
        }
        m_tracks.markTakingOver(jobID);
        const QString folder = OutputNaming::outputFolder(*job, m_settings);
        const QString base = OutputNaming::outputBaseName(*job, overrides, m_settings);
        const QString extension = OutputNaming::takeOverExtension(source);

        // The name is taken by creating the file exclusively, so two imports choosing the
        // same name at once end up with different numbers instead of one failing.
        using Copy = std::expected<FileTakeOver::Placement, QString>;
        inBackground<Copy>([=] { return FileTakeOver::copyToFreeName(source, folder, base, extension); })
            .then(this, [=, this](const Copy& copy) {
                m_queue.checkpoint(jobID, [=, this](bool goOn) {
                    const bool inPlace = copy && copy->alreadyInPlace;
                    if (!goOn) {
                        if (copy && !inPlace)
                            QFile::remove(copy->path);
                        finishJob(jobID, Job::State::cancelled);
                        done();
                        return;
                    }
                    if (!copy) {
                        finishJob(jobID, Job::State::failedWith(FileTakeOver::failureMessage(copy.error())));
                        done();
                        return;
                    }
                    const QString target = copy->path;
                    readIdentityAndTags(target, [=, this](IdentityAndTags read) {
                        m_queue.checkpoint(jobID, [=, this](bool goOn) {
                            if (!goOn) {
                                // The source itself is never deleted.
                                if (!inPlace)
                                    QFile::remove(target);
                                finishJob(jobID, Job::State::cancelled);
                                done();
                                return;
                            }
                            const QString inPlaceDetail = localizedText(QStringLiteral("War schon im Ordner"));
                            m_tracks.updateJob(jobID, [&](Job& j) {
                                j.outputPath = target;
                                j.analysis = analysis;
                                j.audioIdentity = read.first;
                                j.importedTags = read.second;
                                if (inPlace)
                                    j.detail = inPlaceDetail;
                            });
                            finishJob(jobID, Job::State::done);
                            done();
                        });
                    });
                });
            });
    });
}

}  // namespace marovelle
