#include "settings/auto_start.h"

#include "platform/autostart_entry.h"
#include "platform/executable_path.h"
#include "platform/single_instance.h"
#include "platform/user_folders.h"
#include "settings/settings_catalogue.h"

CAutoStart::CAutoStart() = default;

CAutoStart::~CAutoStart() {
    StoreRunOnStartup();
}

void CAutoStart::ReadRunOnStartup() {
    if (m_strName.isEmpty()) m_strName = platform::ApplicationName();
    m_bRunOnStartup = settings::ReadFlag(settings::kRunOnStartup);
}

void CAutoStart::StoreRunOnStartup() {
    settings::WriteFlag(settings::kRunOnStartup, m_bRunOnStartup);
}

bool CAutoStart::IsFirstInstance() {
    m_hMutex = std::make_unique<platform::SingleInstanceGuard>();
    return m_hMutex->Acquire(m_strName + QStringLiteral("Prevent"));
}

bool CAutoStart::SetAutoStart(bool on) {
    if (on) return platform::WriteAutostartEntry(m_strName, platform::ExecutablePath());
    return platform::DeleteAutostartEntry(m_strName);
}

bool CAutoStart::AutoStartEntryExists() const {
    return platform::AutostartEntryExists(m_strName);
}
