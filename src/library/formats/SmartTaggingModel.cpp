// The language-model side of smart tagging: prompt, request and the checks of the answer.
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include "library/formats/SmartTagging.h"
#include "library/formats/SmartTaggingGuess.h"
#include "library/model/UnicodeText.h"
#include "platform/lm/LanguageModelSession.h"
#include "platform/lm/SystemLanguageModel.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle::SmartTagging {

const QString modelInstructions = QStringLiteral(
    "You clean up music file names for a DJ library. From the file name and the old tags, extract the performing "
    "artist and the track title.\n"
    "Rules:\n"
    "- Use only words that appear in the input. Never invent, complete or translate anything.\n"
    "- Drop track numbers, vinyl sides like A1, musical keys like 8A, BPM numbers, bitrates, website names, "
    "\"Official Video\", \"Free Download\" and similar noise.\n"
    "- Keep mix names such as (Extended Mix) or (Some Remix) inside the title, in parentheses.\n"
    "- Keep \"feat.\" parts where they are.\n"
    "- If the input names no artist, return an empty artist.");

namespace {

constexpr qsizetype inputLimit = 200;


const QRegularExpression& versionRx() {
    static const QRegularExpression re = [] {
        QRegularExpression r(versionWords,
                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        r.optimize();
        return r;
    }();
    return re;
}

}  // namespace

QStringList modelInputs(const QString& fileName, const std::optional<TrackTagValues>& tags) {
    QStringList inputs;
    QStringList candidates{fileName};
    if (tags)
        candidates << tags->title << tags->artist << tags->albumArtist;
    for (const QString& c : candidates) {
        const QString t = c.trimmed();
        if (!t.isEmpty())
            inputs.append(t);
    }
    return inputs;
}

QString modelPrompt(const QString& fileName, const std::optional<TrackTagValues>& tags) {
    QString prompt = QStringLiteral("File name: ") + firstCharacters(fileName, inputLimit);
    if (tags) {
        if (!tags->title.isEmpty())
            prompt += QStringLiteral("\nOld title tag: ") + firstCharacters(tags->title, inputLimit);
        if (!tags->artist.isEmpty())
            prompt += QStringLiteral("\nOld artist tag: ") + firstCharacters(tags->artist, inputLimit);
    }
    return prompt;
}

bool wordsCovered(const QString& artist, const QString& title, const QStringList& sources) {
    QSet<QString> allowed{QStringLiteral("feat"), QStringLiteral("vs")};
    for (const QString& s : sources) {
        for (const QString& w : wordKeys(s))
            allowed.insert(w);
    }
    const QStringList words = wordKeys(artist) + wordKeys(title);
    if (words.isEmpty())
        return false;
    for (const QString& w : words) {
        if (!allowed.contains(w))
            return false;
    }
    return true;
}

bool isGrounded(const Reading& answer, const QString& fileName, const std::optional<TrackTagValues>& tags) {
    if (answer.title.isEmpty() || answer.artist.isEmpty())
        return false;
    const TrackTagValues old = tags.value_or(TrackTagValues{});
    if (!wordsCovered(answer.artist, answer.title, {fileName, old.title, old.artist, old.albumArtist}))
        return false;
    if (const QString oldArtist = old.artist.trimmed(); !oldArtist.isEmpty() && !matchesByWords(answer.artist, oldArtist))
        return false;

    // A mix name of the input must not get lost on the way.
    const QStringList titleWordList = wordKeys(answer.title);
    const QSet<QString> titleWords(titleWordList.begin(), titleWordList.end());
    for (const QString& text : {fileName, old.title}) {
        QList<BracketGroup> groups = bracketGroups(text);
        if (const auto r = reading(text))
            groups += bracketGroups(r->title);
        for (const BracketGroup& g : groups) {
            if (!versionRx().match(g.inner).hasMatch())
                continue;
            for (const QString& w : wordKeys(g.inner)) {
                if (!titleWords.contains(w))
                    return false;
            }
        }
    }
    return true;
}

std::optional<Reading> askModelNow(const QString& fileName, const std::optional<TrackTagValues>& tags,
                                   const std::shared_ptr<LanguageModel>& model) {
    const std::shared_ptr<LanguageModel> used = model ? model : SystemLanguageModel::defaultModel();
    if (!used->isAvailable() || modelInputs(fileName, tags).isEmpty())
        return std::nullopt;

    LanguageModelSession session(used, modelInstructions);
    GenerationOptions options;
    options.sampling = GenerationOptions::SamplingMode::greedy;
    const auto content =
        session.respond(modelPrompt(fileName, tags), SmartTaggingGuess::generationSchema(), true, options);
    if (!content)
        return std::nullopt;
    const auto guess = SmartTaggingGuess::fromGeneratedContent(*content);
    if (!guess)
        return std::nullopt;

    const Reading cleaned = refine({guess->artist, guess->title, modelConfidence});
    if (cleaned.title.isEmpty() || characterCount(cleaned.title) > inputLimit ||
        characterCount(cleaned.artist) > inputLimit)
        return std::nullopt;
    if (!isGrounded(cleaned, fileName, tags))
        return std::nullopt;
    return cleaned;
}

QFuture<std::optional<Reading>> askModel(BackgroundWork& work, const QString& fileName,
                                         const std::optional<TrackTagValues>& tags,
                                         const std::shared_ptr<LanguageModel>& model) {
    return work.run(BackgroundWork::Priority::normal,
                    [fileName, tags, model] { return askModelNow(fileName, tags, model); });
}

}  // namespace marovelle::SmartTagging
