#include "settings/auto_start.h"

#include <QFileInfo>

#include "settings/settings_catalogue.h"
#include "platform/autostart_entry.h"
#include "platform/single_instance.h"
#include "platform/user_folders.h"

#include <unistd.h>

namespace {

QString RunningExecutable() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return QString::fromLocal8Bit(buffer, static_cast<int>(n));
}

}  // namespace

CAutoStart::CAutoStart() = default;

CAutoStart::~CAutoStart() {
    settings::WriteFlag(settings::kRunOnStartup, m_bRunOnStartup);
}

void CAutoStart::ReadRunOnStartup() {
    if (m_strName.isEmpty()) m_strName = platform::ApplicationName();
    m_bRunOnStartup = settings::ReadFlag(settings::kRunOnStartup);
}

bool CAutoStart::IsFirstInstance() {
    m_hMutex = std::make_unique<platform::SingleInstanceGuard>();
    return m_hMutex->Acquire(m_strName + QStringLiteral("Prevent"));
}

bool CAutoStart::SetAutoStart(bool on) {
    if (on) return platform::WriteAutostartEntry(m_strName, RunningExecutable());
    return platform::DeleteAutostartEntry(m_strName);
}
