/*
 * Keeps the open devices in a singly linked list in the order they were added. Searches compare
 * addresses from the head, so the first match wins. Sessions still listed are deleted with the
 * list, while the Del methods drop only the node and its hold and leave the session object alone.
 */
#include "ListDev.h"

namespace dvlptp {

CListDev::~CListDev() {
    for (Node* node = m_pHead; node != nullptr;) {
        Node* next = node->next;
        // The session goes before its node, whose hold keeps the camera object behind it alive
        // until then.
        delete node->session;
        delete node;
        node = next;
    }
}

// Duplicates are not looked for; a second node for a device stays hidden behind the first.
int CListDev::Add(const void* device, CPTPController* session, std::shared_ptr<const void> hold) {
    Node* node = new Node{device, session, std::move(hold), nullptr};
    if (m_pTail != nullptr) {
        m_pTail->next = node;
    } else {
        m_pHead = node;
    }
    m_pTail = node;
    return 0;
}

// Removes the first match and repairs head, tail and m_pFound, so none points at the deleted node.
// Taking out the only node leaves both ends null, which Add relies on.
template <class Match> bool CListDev::remove(Match&& match) {
    Node* previous = nullptr;
    for (Node* node = m_pHead; node != nullptr; previous = node, node = node->next) {
        if (!match(*node)) {
            continue;
        }
        (previous != nullptr ? previous->next : m_pHead) = node->next;
        if (m_pTail == node) {
            m_pTail = previous;
        }
        if (m_pFound == node) {
            m_pFound = nullptr;
        }
        delete node;
        return true;
    }
    return false;
}

bool CListDev::DelDevice(const void* device) {
    return remove([&](const Node& n) { return n.device == device; });
}

bool CListDev::DelSession(const CPTPController* session) {
    return remove([&](const Node& n) { return n.session == session; });
}

// A hit is remembered in m_pFound; a miss leaves the earlier one.
bool CListDev::IsDevice(const void* device) {
    for (Node* node = m_pHead; node != nullptr; node = node->next) {
        if (node->device == device) {
            m_pFound = node;
            return true;
        }
    }
    return false;
}

// A null argument never matches, even if a node holds a null session.
bool CListDev::IsSession(const void* session) {
    if (session == nullptr) {
        return false;
    }
    for (Node* node = m_pHead; node != nullptr; node = node->next) {
        if (node->session == session) {
            m_pFound = node;
            return true;
        }
    }
    return false;
}

unsigned CListDev::GetDeviceCount() const {
    unsigned n = 0;
    for (const Node* node = m_pHead; node != nullptr; node = node->next) {
        ++n;
    }
    return n;
}

CPTPController* CListDev::FindSession(const void* device) const {
    if (device == nullptr) {
        return nullptr;
    }
    for (const Node* node = m_pHead; node != nullptr; node = node->next) {
        if (node->device == device) {
            return node->session;
        }
    }
    return nullptr;
}

const void* CListDev::FindDeviceHandle(const CPTPController* session) const {
    if (session == nullptr) {
        return nullptr;
    }
    for (const Node* node = m_pHead; node != nullptr; node = node->next) {
        if (node->session == session) {
            return node->device;
        }
    }
    return nullptr;
}

} // namespace dvlptp
