#pragma once

#include "library/analysis/ProcessingPlan.h"
#include "library/analysis/TrackTags.h"
#include "library/model/AudioFormat.h"
#include "library/model/AudioQuality.h"
#include "library/settings/ProcessingOptions.h"
#include "platform/process/ProcessStreamer.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace marovelle {

// Converts one file with a single ffmpeg run: cuts, gain and limiter of the plan, cover
// and tags, progress as a fraction.

using EncodeProgress = std::function<void(double fraction)>;

QStringList codecArguments(AudioFormat format, AudioQuality quality);

// The whole command line of the conversion, without the program.
QStringList encodeArguments(const QString& inputFile, const std::optional<QString>& coverFile,
                            const QString& outputFile, const TrackTags& tags, const ProcessingPlan& plan,
                            const ProcessingOptions& options);

// Seconds of output the progress fraction is measured against; never below 0.1.
double encodeProgressDuration(const ProcessingPlan& plan, double sourceDuration);

// One line of ffmpeg's progress output; lines that carry no progress are ignored.
void progressFromLine(const QString& line, double duration, const EncodeProgress& progress);

// Runs the conversion through the job's streamer. `progress` is called on the runner's
// reading thread. The output file is left as ffmpeg leaves it, also after a failure.
QFuture<ProcessResult> encodeTrack(const QString& ffmpeg, const QString& inputFile,
                                   const std::optional<QString>& coverFile, const QString& outputFile,
                                   const TrackTags& tags, const ProcessingPlan& plan, double sourceDuration,
                                   const ProcessingOptions& options, std::shared_ptr<ProcessStreamer> streamer,
                                   EncodeProgress progress);

}  // namespace marovelle
