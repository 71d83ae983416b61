#pragma once
// Installs the input layer into the shell's services: input start and full-screen state, the
// window's input messages and their GUI events, the input-method messages, activation, the
// per-turn backend poll, the input reset and the input manager's quit flag (start-up, main thread).
void InstallPlayerInputServices();
