#pragma once
// The sound kit's threads (the mixer, a stream's reader) call scripts block after block: script
// filters and the readers of script-made clips.
struct MonoDomain;

// Makes the calling thread run in the domain, attaching it to the scripting runtime the first
// time; it stays attached for its life. Attaching and detaching around every block would start a
// managed thread per block, which the runtime's debugger agent refuses (it aborts the process
// when a thread it saw end starts again), and costs a thread start-up each time. Any thread.
void AttachAudioThreadToScripting(MonoDomain* domain);
