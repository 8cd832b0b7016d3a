#include "services/CatalogPulseStore.h"

namespace marovelle {

CatalogPulseStore::CatalogPulseStore(QObject* parent) : QObject(parent) {}

CatalogPulseStore::~CatalogPulseStore() = default;

void CatalogPulseStore::flushNow() {
    if (!m_consented)
        return;
    ++m_flushes;
}

}  // namespace marovelle
