#include "transfer/transfer_notify.h"

#include "transfer/transfer_job.h"

std::optional<intptr_t> CTransferNotifyTarget::Send(CTransferMessage message) const {
    if (!channel_) return std::nullopt;
    // The closure owns the message and shares the handler, so neither depends on the sender's
    // stack.
    return channel_->Send([handler = handler_, message = std::move(message)]() -> intptr_t {
        return (handler && *handler) ? (*handler)(message) : 0;
    });
}

std::optional<intptr_t> CTransferNotifyTarget::Run(std::function<intptr_t()> call) const {
    if (!channel_) return std::nullopt;
    return channel_->Send(std::move(call));
}

void CTransferNotifyTarget::Close() const {
    if (channel_) channel_->Close();
}

CTransferNotifyWindow::CTransferNotifyWindow(CTransferMessageHandler handler)
    : target_(receiver_.Channel(), std::make_shared<const CTransferMessageHandler>(std::move(handler))) {}

CTransferNotifyWindow::~CTransferNotifyWindow() {
    Close();
}
