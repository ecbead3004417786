// SOCKS and DLSw are recognised by their ports and labelled, not decoded.
#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/service_fixture.h"
#include "protocols/socks.h"
#include "support/decode_fixture.h"

namespace kestle::test {
namespace {

using SOCKS = ServiceFixture;

TEST_F(SOCKS, OneLineOverTheData) {
  EXPECT_EQ(Summary(SOCKSSummary, {5, 1, 0}), "/Socks");
  EXPECT_TRUE(StackHas(ProtoSocks));
  EXPECT_EQ(Lines(SOCKSTree, {4, 1, 0, 80, 10, 0, 0, 1, 0}),
            std::vector<std::string>{"0+9 Socks Protocol"});
  EXPECT_TRUE(Lines(SOCKSTree, {}).empty());
}

// Over TCP: DLSw names the frame, and its data is TCP's "Data ()".
TEST(Recognisers, OverTcp) {
  DecodeFixture fx;
  ASSERT_TRUE(fx.Load(std::vector<Bytes>{TcpFrame({0x31, 0x48, 0, 0x20, 0, 0}, 40000, 2065),
                                         TcpFrame({5, 1, 0}, 40000, 1080)}));
  EXPECT_EQ(fx.session.Description(1), "Ethernet II/IPV4/TCP (ACK PSH)/DLSw");
  EXPECT_EQ(fx.Stack(1), "Ethernet/IPV4/TCP/DLSw");
  EXPECT_EQ(fx.Tree(1).back(), "54+6 Data (6 bytes)");
  EXPECT_EQ(fx.session.Description(2), "Ethernet II/IPV4/TCP (ACK PSH)/Socks");
  EXPECT_EQ(fx.Stack(2), "Ethernet/IPV4/TCP/Socks");
  EXPECT_EQ(fx.Tree(2).back(), "54+3 Socks Protocol");
}

}  // namespace
}  // namespace kestle::test
