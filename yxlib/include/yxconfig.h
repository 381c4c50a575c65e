/* Build-time settings of the device library. Change them here (or with -D
   on the compiler line) rather than in the modules. */
#ifndef YXCONFIG_H
#define YXCONFIG_H

/* Key that scrambles the stored user name and password (__decode_user_info).
   It must equal the key of the tool that stores the scrambled values. */
#ifndef YXCFG_USER_INFO_KEY
#define YXCFG_USER_INFO_KEY { 0x59, 0x58, 0x34, 0x30, 0x4B, 0x49, 0x54, 0x21 }
#endif

/* PPP secret used for CHAP when the application gives no password: five
   ASCII digits. A peer should not accept it as a real credential. */
#ifndef YXCFG_PPP_DEFAULT_SECRET
#define YXCFG_PPP_DEFAULT_SECRET "00000"
#endif

/* DNS server the stack's parameter loader falls back to (dotted text). */
#ifndef YXCFG_NET_DEFAULT_DNS
#define YXCFG_NET_DEFAULT_DNS "9.9.9.9"
#endif

/* LCP echo supervision of the dial-up link: an echo request every
   YXCFG_NET_LCP_ECHO_INTERVAL seconds (0: none); the link ends when
   YXCFG_NET_LCP_ECHO_FAILS of them in a row go unanswered, so a line that
   falls silent is noticed within interval x fails seconds. */
#ifndef YXCFG_NET_LCP_ECHO_INTERVAL
#define YXCFG_NET_LCP_ECHO_INTERVAL 10
#endif
#ifndef YXCFG_NET_LCP_ECHO_FAILS
#define YXCFG_NET_LCP_ECHO_FAILS 3
#endif

/* How long a blocking connect waits for the peer's answer before it fails
   with ETIMEDOUT, in milliseconds. */
#ifndef YXCFG_NET_CONNECT_TIMEOUT_MS
#define YXCFG_NET_CONNECT_TIMEOUT_MS 30000
#endif

/* Music player. Voices sounding at once (a note beyond them takes the
   voice that is quietest in its release, else the oldest one). */
#ifndef YXCFG_MIDI_VOICES
#define YXCFG_MIDI_VOICES 16
#endif

/* Tracks of a MIDI file played as it is (the raw form of a song); tracks
   beyond these are left silent. */
#ifndef YXCFG_MIDI_TRACKS
#define YXCFG_MIDI_TRACKS 32
#endif

/* Key entries of a font that one note may sound at once (layered zones). */
#ifndef YXCFG_MIDI_LAYERS_PER_NOTE
#define YXCFG_MIDI_LAYERS_PER_NOTE 4
#endif

/* Tick length, in units of 100 microseconds, of a converted song until its
   first tempo event: what the converter writes for the MIDI default tempo
   (500000 us a quarter note) at 480 ticks a quarter note. */
#ifndef YXCFG_MIDI_DEFAULT_TICK
#define YXCFG_MIDI_DEFAULT_TICK 11
#endif

/* Level of the music in the mix, out of 256: one full-scale voice at full
   velocity, volume and expression reaches this share of full scale. */
#ifndef YXCFG_MIDI_MASTER_GAIN
#define YXCFG_MIDI_MASTER_GAIN 128
#endif

/* Bytes below the running thread's stack block that the ARM port's MMU
   makes read-only (whole 1 KiB pages), so a thread that runs over its stack
   is stopped at its first write below it. A frame larger than this can leap
   over the guard; its thread is stopped at the next interrupt, when its
   stack pointer is seen below its block, or where its writes meet the
   read-only code. */
#ifndef YXCFG_STACK_GUARD_BYTES
#define YXCFG_STACK_GUARD_BYTES 4096
#endif

#endif
