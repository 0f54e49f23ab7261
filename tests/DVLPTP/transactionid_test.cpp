// The process-wide transaction counter: the first transaction after loading carries 1, the next 2,
// whichever cameras they go to; OpenSession carries 0 and leaves the counter alone.
#include <gtest/gtest.h>

#include "DvlSimFixture.h"

using namespace dvlptptest;

class DvlTransactions : public DvlSimTest {};

TEST_F(DvlTransactions, DvlTransactionIDsAcrossTwoCameras) {
    auto first = bus->Plug(CameraIdentity("A"), 512);
    auto second = bus->Plug(CameraIdentity("B"), 64);
    ASSERT_EQ(DVL_Init(), 0u);
    const auto handles = Enumerate();
    ASSERT_EQ(handles.size(), 2u);
    void* s1 = DVL_Open(handles[0]);
    void* s2 = DVL_Open(handles[1]);
    ASSERT_EQ(DVL_PTP_OpenSession(s1), 0u);
    ASSERT_EQ(DVL_PTP_OpenSession(s2), 0u);
    uint32_t ids[4], count = 4;
    ASSERT_EQ(DVL_PTP_GetStorageIDs(s1, ids, &count), 0u);
    count = 4;
    ASSERT_EQ(DVL_PTP_GetStorageIDs(s2, ids, &count), 0u);
    ASSERT_EQ(first->Commands().size(), 2u);
    ASSERT_EQ(second->Commands().size(), 2u);
    EXPECT_EQ(first->Commands()[0].transactionID, 0u);
    EXPECT_EQ(first->Commands()[1].transactionID, 1u);
    EXPECT_EQ(second->Commands()[1].transactionID, 2u);
}
