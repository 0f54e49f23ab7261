// The open-device list: one node per device opened by the client, owning its session.
#pragma once

#include <memory>

#include "PTPController.h"

namespace dvlptp {

class CListDev {
public:
    CListDev() = default;
    ~CListDev();
    CListDev(const CListDev&) = delete;
    CListDev& operator=(const CListDev&) = delete;

    // Appends a node; hold keeps the camera object behind the session alive while the node lives.
    int Add(const void* device, CPTPController* session, std::shared_ptr<const void> hold = nullptr);
    bool DelDevice(const void* device);
    bool DelSession(const CPTPController* session);
    bool IsDevice(const void* device);
    bool IsSession(const void* session);
    unsigned GetDeviceCount() const;
    CPTPController* FindSession(const void* device) const;
    const void* FindDeviceHandle(const CPTPController* session) const;

private:
    struct Node {
        const void* device;
        CPTPController* session;
        std::shared_ptr<const void> hold;
        Node* next;
    };

    template <class Match> bool remove(Match&& match);

    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    Node* m_pFound = nullptr;
};

} // namespace dvlptp
