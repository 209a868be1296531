#include "transfer/transfer_settings.h"

#include "settings/settings_catalogue.h"

CTransferSettings ReadTransferSettings() {
    CTransferSettings settings;
    settings.m_bUseProxy = settings::ReadFlag(settings::kUseProxy);
    if (settings.m_bUseProxy) {
        settings.m_strProxyHost = settings::ReadText(settings::kProxyServer);
        settings.m_nProxyPort = settings::ReadInt(settings::kProxyPort);
        settings.m_bProxyNeedsAccount = settings::ReadFlag(settings::kProxyNeedsPassword);
        if (settings.m_bProxyNeedsAccount) {
            settings.m_strProxyPassword = settings::ReadText(settings::kProxyPassword);
            settings.m_strProxyUserName = settings::ReadText(settings::kProxyUserName);
        }
    }
    // No stored flag decides this, so OpenSession copies the server account for every job filled
    // here.
    settings.m_bServerNeedsAccount = true;
    settings.m_strServerPassword = settings::ReadText(settings::kServerPassword);
    settings.m_strServerUserName = settings::ReadText(settings::kServerUserName);
    return settings;
}
