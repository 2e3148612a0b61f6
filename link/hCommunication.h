#pragma once

#include <cstdint>

// Constants of the exchange with the controller.

constexpr uint8_t cmdPing = 0x10;
constexpr uint8_t cmdReadStatus = 0x11;
constexpr uint8_t cmdReadCodePage = 0x21;
constexpr uint8_t cmdWriteMemory = 0x32;
constexpr uint8_t cmdReadValues = 0x33;
constexpr uint8_t cmdWriteValues = 0x34;

constexpr int32_t KelnetDefaultPort = 8442;
constexpr uint32_t KelnetReplyTimeoutMs = 500;
constexpr int KelnetTries = 3;
// The wait sleeps in steps of this length between message processing passes.
constexpr uint32_t KelnetWaitStepMs = 5;
// The reply to a request whose reply payload is not read may have any length.
constexpr int KelnetAnyPayload = -1;

// The station address of the panel; the controller's is -1 until set.
constexpr int32_t KelnetPanelNad = 1;
constexpr int32_t KelnetNoNad = -1;

// The communicator's receive state.
constexpr uint8_t rxIdle = 0;       // from creation until the first wait: datagrams are ignored
constexpr uint8_t rxWaitStart = 4;  // a wait runs, no frame start seen yet
constexpr uint8_t rxCollecting = 5; // a wait runs, the text collects from a frame start
constexpr uint8_t rxEnded = 2;      // a frame or the time-out ended the wait

constexpr uint8_t KelnetKindRequest = 0;
constexpr uint8_t KelnetKindReply = 1;

// A datagram is read into a buffer of this size; a longer one is dropped whole.
constexpr int KelnetDatagramBufferSize = 2048;
// The collected receive text never holds more than one frame buffer.
constexpr int KelnetMaxRxTextLen = 2080;

// One value exchange carries at most this many addresses.
constexpr int KelnetMaxValueAddresses = 101;
// A code page request asks at most this many bytes.
constexpr int KelnetCodePageSize = 256;
// The status reply carries at least two bytes: program loaded, program
// running.
constexpr int KelnetStatusPayload = 2;
// How often a status or header read is asked before it counts as failed.
constexpr int KelnetStatusTries = 5;
