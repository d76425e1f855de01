/* callbacks.h: the CallBack interface, CB_ functions and the default callbacks */
#ifndef QUORVEL_CALLBACKS_H
#define QUORVEL_CALLBACKS_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVEL_CALLBACKS_H */
