// Sample data shared by the sound tests and the runner application.
#pragma once

// The one-shot sample: 1000 bytes of 8-bit data covering the whole range.
const int kOneShotBytes = 1000;
inline unsigned char oneshot_byte(int i) { return (unsigned char)(i * 37 + 11); }
// What the hardware plays for it: the byte widened to signed 16 bits.
inline short oneshot_unit(int i) { return (short)(((int)oneshot_byte(i) - 128) * 256); }
