#pragma once

#include <QObject>

namespace marovelle {

// Consented listening events for the music knowledge catalogue. The application owns
// the one instance.
class CatalogPulseStore : public QObject {
    Q_OBJECT

public:
    explicit CatalogPulseStore(QObject* parent = nullptr);
    ~CatalogPulseStore() override;

    bool consented() const { return m_consented; }

    // With the user's consent: closes the running observation into the queue and sends the queue.
    void flushNow();
    int flushes() const { return m_flushes; }

private:
    bool m_consented = false;
    int m_flushes = 0;
};

}  // namespace marovelle
