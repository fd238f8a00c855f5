// SPDX-License-Identifier: GPL-3.0-or-later
/* An ALSA PCM hook that lets one opener at a time through, as a direct
   hardware device does: a second open while the first is still open fails
   with -EBUSY. Loaded by ALSA from a test's configuration:

     pcm_hook_type.exclusive { install "ruvo_exclusive_install" lib "<this module>" }
     pcm.busy { type hooks slave.pcm { type null } hooks.0 { type exclusive } }

   One holder per process (the tests open every device from one process). */
#include <alsa/asoundlib.h>

static int held = 0;

static int release_hold(snd_pcm_hook_t* hook)
{
    (void)hook;
    held = 0;
    return 0;
}

int ruvo_exclusive_install(snd_pcm_t* pcm, snd_config_t* conf)
{
    snd_pcm_hook_t* hook = NULL;
    int err;
    (void)conf;
    if (held)
        return -EBUSY;
    err = snd_pcm_hook_add(&hook, pcm, SND_PCM_HOOK_TYPE_CLOSE, release_hold, NULL);
    if (err < 0)
        return err;
    held = 1;
    return 0;
}
SND_DLSYM_BUILD_VERSION(ruvo_exclusive_install, SND_PCM_DLSYM_VERSION);
