#pragma once

#include <QObject>

#include <utility>

namespace marovelle {

// The master level the meters show, stepped once per display frame from the peaks the render
// thread left in the level box. Main thread only.
class EngineMeters : public QObject {
    Q_OBJECT
    Q_PROPERTY(float masterLeft READ masterLeft NOTIFY masterChanged)
    Q_PROPERTY(float masterRight READ masterRight NOTIFY masterChanged)

public:
    static constexpr float kDecay = 0.82f;       // per frame: a tenth in about 12 frames
    static constexpr float kPublishStep = 0.003f;

    explicit EngineMeters(QObject* parent = nullptr) : QObject(parent) {}

    std::pair<float, float> master() const { return master_; }
    float masterLeft() const { return master_.first; }
    float masterRight() const { return master_.second; }

    // One frame: rises to a new peak at once, falls from the shown level otherwise, and
    // publishes only visible changes.
    void step(std::pair<float, float> peaks);

signals:
    void masterChanged();

private:
    std::pair<float, float> master_{0.0f, 0.0f};
};

} // namespace marovelle
