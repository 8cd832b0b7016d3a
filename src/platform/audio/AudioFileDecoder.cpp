#include "platform/audio/AudioFileDecoder.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
}

namespace marovelle {

struct AudioFileDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int rate = 0;
    AVChannelLayout layout{};
    std::int64_t length = 0;

    // The converter's input as last configured; rebuilt when a frame differs.
    int inFormat = -1;
    int inRate = 0;
    AVChannelLayout inLayout{};

    // Converted frames not yet handed out.
    std::vector<float> pending;
    size_t pendingOffset = 0;

    bool demuxerDone = false;  // the end or a read error reached, decoder flushed
    bool decoderDone = false;  // the decoder gave its last frame
    bool flushed = false;      // the converter's delay handed out
    bool failed = false;       // the file broke off with an error rather than at its end

    ~State() {
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        av_channel_layout_uninit(&layout);
        av_channel_layout_uninit(&inLayout);
    }

    int channels() const { return layout.nb_channels; }

    bool configureConverter(const AVFrame& f) {
        AVChannelLayout source{};
        if (f.ch_layout.nb_channels > 0 && f.ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_copy(&source, &f.ch_layout);
        else
            av_channel_layout_default(&source, f.ch_layout.nb_channels > 0 ? f.ch_layout.nb_channels : channels());
        if (resampler && inFormat == f.format && inRate == f.sample_rate &&
            av_channel_layout_compare(&source, &inLayout) == 0) {
            av_channel_layout_uninit(&source);
            return true;
        }
        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
        inLayout = source;
        inFormat = f.format;
        inRate = f.sample_rate;
        if (swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_FLT, rate, &inLayout,
                                AVSampleFormat(f.format), f.sample_rate, 0, nullptr) < 0)
            return false;
        return swr_init(resampler) >= 0;
    }

    // Appends `count` converted frames of `input` (nullptr flushes the converter).
    bool convert(const std::uint8_t** input, int count) {
        const int room = swr_get_out_samples(resampler, count);
        if (room < 0)
            return false;
        if (room == 0)
            return true;
        compactPending();
        const size_t start = pending.size();
        pending.resize(start + size_t(room) * size_t(channels()));
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(pending.data() + start);
        const int produced = swr_convert(resampler, &out, room, input, count);
        if (produced < 0) {
            pending.resize(start);
            return false;
        }
        pending.resize(start + size_t(produced) * size_t(channels()));
        return true;
    }

    void compactPending() {
        if (pendingOffset == 0)
            return;
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(pendingOffset));
        pendingOffset = 0;
    }

    // Decodes until some frames are pending or the end is reached. False on a conversion failure.
    bool refill() {
        while (pendingOffset >= pending.size() && !flushed) {
            if (decoderDone) {
                if (resampler && !convert(nullptr, 0))
                    return false;
                flushed = true;
                break;
            }
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0) {
                const bool ok = configureConverter(*frame) &&
                                convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
                av_frame_unref(frame);
                if (!ok)
                    return false;
                continue;
            }
            if (received == AVERROR_INVALIDDATA)
                continue;  // a damaged packet (a cut-off last one, say) is dropped
            if (received == AVERROR_EOF) {
                decoderDone = true;
                continue;
            }
            if (received != AVERROR(EAGAIN)) {
                failed = true;
                decoderDone = true;
                continue;
            }
            if (demuxerDone) {
                // The decoder wants input after the flush: nothing more will come.
                decoderDone = true;
                continue;
            }
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                if (read != AVERROR_EOF)
                    failed = true;
                demuxerDone = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                // A damaged packet is dropped, as players do; the rest of the file still plays.
                const int sent = avcodec_send_packet(codec, packet);
                if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
                    failed = true;
                    demuxerDone = true;
                    avcodec_send_packet(codec, nullptr);
                }
            }
            av_packet_unref(packet);
        }
        return true;
    }
};

AudioFileDecoder::AudioFileDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}

AudioFileDecoder::~AudioFileDecoder() = default;

namespace {

// Opens `path` as a plain local file; false when FFmpeg cannot read it.
bool openInput(AVFormatContext** format, const QString& path) {
    av_log_set_level(AV_LOG_QUIET);
    if (path.isEmpty())
        return false;
    // FFmpeg takes the name as a URL; "file:" keeps a name like "rtmp:x" or "a|b" a plain local file.
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    // Playlist-like formats must not reach out to the network or other protocols from inside a file.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(format, url.constData(), nullptr, &options);
    av_dict_free(&options);
    return opened >= 0;
}

}  // namespace

std::optional<AudioFileDecoder::ContainerInfo> AudioFileDecoder::containerInfo(const QString& path) {
    AVFormatContext* format = nullptr;
    if (!openInput(&format, path))
        return std::nullopt;
    ContainerInfo info;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration != AV_NOPTS_VALUE && format->duration > 0)
        info.seconds = double(format->duration) / double(AV_TIME_BASE);
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(format->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
        info.tags.emplace_back(QString::fromUtf8(entry->key).toLower(), QString::fromUtf8(entry->value));
    avformat_close_input(&format);
    return info;
}

std::expected<std::unique_ptr<AudioFileDecoder>, AudioFileError> AudioFileDecoder::open(const QString& path) {
    auto state = std::make_unique<State>();
    if (!openInput(&state->format, path))
        return std::unexpected(AudioFileError::cannotOpen);
    if (avformat_find_stream_info(state->format, nullptr) < 0)
        return std::unexpected(AudioFileError::cannotOpen);
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(state->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream == AVERROR_STREAM_NOT_FOUND)
        return std::unexpected(AudioFileError::noAudio);
    if (stream < 0 || !decoder)
        return std::unexpected(AudioFileError::unsupportedCodec);
    state->stream = stream;
    AVStream* audio = state->format->streams[stream];
    for (unsigned i = 0; i < state->format->nb_streams; ++i)
        if (int(i) != stream)
            state->format->streams[i]->discard = AVDISCARD_ALL;

    state->codec = avcodec_alloc_context3(decoder);
    if (!state->codec || avcodec_parameters_to_context(state->codec, audio->codecpar) < 0 ||
        avcodec_open2(state->codec, decoder, nullptr) < 0)
        return std::unexpected(AudioFileError::unsupportedCodec);
    state->packet = av_packet_alloc();
    state->frame = av_frame_alloc();
    if (!state->packet || !state->frame)
        return std::unexpected(AudioFileError::outOfMemory);

    state->rate = state->codec->sample_rate;
    const int channels = state->codec->ch_layout.nb_channels;
    if (state->rate <= 0 || channels <= 0)
        return std::unexpected(AudioFileError::unsupportedCodec);
    if (state->codec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(&state->layout, &state->codec->ch_layout);
    else
        av_channel_layout_default(&state->layout, channels);

    if (audio->duration != AV_NOPTS_VALUE && audio->duration > 0)
        state->length = av_rescale_q(audio->duration, audio->time_base, AVRational{1, state->rate});
    else if (state->format->duration != AV_NOPTS_VALUE && state->format->duration > 0)
        state->length = av_rescale(state->format->duration, state->rate, AV_TIME_BASE);
    return std::unique_ptr<AudioFileDecoder>(new AudioFileDecoder(std::move(state)));
}

double AudioFileDecoder::sampleRate() const {
    return double(state_->rate);
}

int AudioFileDecoder::channelCount() const {
    return state_->channels();
}

std::int64_t AudioFileDecoder::frameLength() const {
    return state_->length;
}

std::expected<std::int64_t, AudioFileError> AudioFileDecoder::read(std::span<float> out) {
    State& s = *state_;
    const size_t channels = size_t(s.channels());
    const size_t wanted = out.size() / channels;
    size_t done = 0;
    while (done < wanted) {
        if (s.pendingOffset >= s.pending.size()) {
            if (!s.refill())
                return std::unexpected(AudioFileError::readFailed);
            if (s.pendingOffset >= s.pending.size())
                break;
        }
        const size_t available = (s.pending.size() - s.pendingOffset) / channels;
        const size_t take = std::min(available, wanted - done);
        std::memcpy(out.data() + done * channels, s.pending.data() + s.pendingOffset, take * channels * sizeof(float));
        s.pendingOffset += take * channels;
        done += take;
    }
    // Frames before a failure are handed out first; the failure shows on the next read.
    if (done == 0 && s.failed)
        return std::unexpected(AudioFileError::readFailed);
    return std::int64_t(done);
}

std::optional<QByteArray> AudioFileDecoder::embeddedPicture(const QString& path) {
    AVFormatContext* format = nullptr;
    if (!openInput(&format, path))
        return std::nullopt;
    std::optional<QByteArray> picture;
    for (unsigned i = 0; i < format->nb_streams && !picture; ++i) {
        const AVStream* stream = format->streams[i];
        // The demuxer reads an attached picture (ID3 APIC, an MP4 cover, a FLAC picture) when it opens.
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && stream->attached_pic.size > 0)
            picture = QByteArray(reinterpret_cast<const char*>(stream->attached_pic.data), stream->attached_pic.size);
    }
    avformat_close_input(&format);
    return picture;
}

}  // namespace marovelle
