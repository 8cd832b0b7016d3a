#include "platform/audio/AudioFileEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

namespace marovelle {

namespace {

QString errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

}  // namespace

struct AudioFileEncoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwrContext* convert = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::int64_t pts = 0;
    int channels = 2;
    bool open = false;  // the header is written and the file not yet closed

    ~State() {
        if (open)
            av_write_trailer(format);
        if (format && !(format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&codec);
        swr_free(&convert);
        if (fifo)
            av_audio_fifo_free(fifo);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    // Sends one frame (none: flush) and writes what the encoder hands back.
    std::expected<void, QString> encode(AVFrame* input) {
        int result = avcodec_send_frame(codec, input);
        if (result < 0 && result != AVERROR_EOF)
            return std::unexpected(errorText(result));
        for (;;) {
            result = avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return {};
            if (result < 0)
                return std::unexpected(errorText(result));
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            result = av_interleaved_write_frame(format, packet);
            if (result < 0)
                return std::unexpected(errorText(result));
        }
    }

    // Encodes whole codec frames from the queue; with `all`, also the last short one.
    std::expected<void, QString> drain(bool all) {
        const int size = codec->frame_size > 0 ? codec->frame_size : 1024;
        while (av_audio_fifo_size(fifo) >= size || (all && av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo));
            av_frame_unref(frame);
            frame->nb_samples = n;
            frame->format = codec->sample_fmt;
            frame->sample_rate = codec->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
            if (const int r = av_frame_get_buffer(frame, 0); r < 0)
                return std::unexpected(errorText(r));
            if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), n) < n)
                return std::unexpected(QStringLiteral("audio queue underrun"));
            frame->pts = pts;
            pts += n;
            if (auto sent = encode(frame); !sent)
                return sent;
        }
        return {};
    }
};

AudioFileEncoder::AudioFileEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}

AudioFileEncoder::~AudioFileEncoder() {
    if (state_ && state_->open)
        finish();
}

std::expected<std::unique_ptr<AudioFileEncoder>, QString> AudioFileEncoder::create(const QString& path, const Format& format) {
    const int rate = int(std::lround(format.sampleRate));
    const int channels = std::clamp(format.channels, 1, 2);
    if (rate < 8000)
        return std::unexpected(QStringLiteral("invalid sample rate"));
    auto s = std::make_unique<State>();
    s->channels = channels;
    const QByteArray file = path.toUtf8();
    if (const int r = avformat_alloc_output_context2(&s->format, nullptr, "ipod", file.constData()); r < 0 || !s->format)
        return std::unexpected(errorText(r));
    const AVCodec* codec = avcodec_find_encoder(format.lossless ? AV_CODEC_ID_ALAC : AV_CODEC_ID_AAC);
    if (!codec)
        return std::unexpected(QStringLiteral("no encoder"));
    s->stream = avformat_new_stream(s->format, nullptr);
    s->codec = avcodec_alloc_context3(codec);
    if (!s->stream || !s->codec)
        return std::unexpected(errorText(AVERROR(ENOMEM)));
    s->codec->sample_rate = rate;
    av_channel_layout_default(&s->codec->ch_layout, channels);
    s->codec->time_base = AVRational{1, rate};
    if (format.lossless) {
        s->codec->sample_fmt = AV_SAMPLE_FMT_S32P;
        s->codec->bits_per_raw_sample = 24;
    } else {
        s->codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        s->codec->bit_rate = std::int64_t(std::max(format.bitrateKbps, 32)) * 1000;
    }
    if (s->format->oformat->flags & AVFMT_GLOBALHEADER)
        s->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int r = avcodec_open2(s->codec, codec, nullptr); r < 0)
        return std::unexpected(errorText(r));
    if (const int r = avcodec_parameters_from_context(s->stream->codecpar, s->codec); r < 0)
        return std::unexpected(errorText(r));
    s->stream->time_base = s->codec->time_base;

    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    if (const int r = swr_alloc_set_opts2(&s->convert, &s->codec->ch_layout, s->codec->sample_fmt, rate, &layout,
                                          AV_SAMPLE_FMT_FLT, rate, 0, nullptr);
        r < 0 || swr_init(s->convert) < 0)
        return std::unexpected(errorText(r < 0 ? r : AVERROR(EINVAL)));
    s->fifo = av_audio_fifo_alloc(s->codec->sample_fmt, channels, 8192);
    s->frame = av_frame_alloc();
    s->packet = av_packet_alloc();
    if (!s->fifo || !s->frame || !s->packet)
        return std::unexpected(errorText(AVERROR(ENOMEM)));

    if (const int r = avio_open(&s->format->pb, file.constData(), AVIO_FLAG_WRITE); r < 0)
        return std::unexpected(errorText(r));
    if (const int r = avformat_write_header(s->format, nullptr); r < 0)
        return std::unexpected(errorText(r));
    s->open = true;
    return std::unique_ptr<AudioFileEncoder>(new AudioFileEncoder(std::move(s)));
}

std::expected<void, QString> AudioFileEncoder::write(const float* interleaved, int frames) {
    State& s = *state_;
    if (!s.open)
        return std::unexpected(QStringLiteral("file closed"));
    if (frames <= 0)
        return {};
    // Into the codec's sample layout, then queued until a whole codec frame is there.
    uint8_t** planes = nullptr;
    int lineSize = 0;
    if (const int r = av_samples_alloc_array_and_samples(&planes, &lineSize, s.channels, frames, s.codec->sample_fmt, 0); r < 0)
        return std::unexpected(errorText(r));
    const auto* in = reinterpret_cast<const uint8_t*>(interleaved);
    const int converted = swr_convert(s.convert, planes, frames, &in, frames);
    std::expected<void, QString> result;
    if (converted < 0)
        result = std::unexpected(errorText(converted));
    else if (av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes), converted) < converted)
        result = std::unexpected(errorText(AVERROR(ENOMEM)));
    else
        result = s.drain(false);
    av_freep(&planes[0]);
    av_freep(&planes);
    if (result)
        written_ += frames;
    return result;
}

std::expected<void, QString> AudioFileEncoder::finish() {
    State& s = *state_;
    if (!s.open)
        return {};
    auto result = s.drain(true);
    if (result)
        result = s.encode(nullptr);
    s.open = false;
    if (const int r = av_write_trailer(s.format); r < 0 && result)
        result = std::unexpected(errorText(r));
    if (const int r = avio_closep(&s.format->pb); r < 0 && result)
        result = std::unexpected(errorText(r));
    return result;
}

}  // namespace marovelle
