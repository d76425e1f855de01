/* engine.h: library-level engine functions (QV_) */
#ifndef QUORVEL_ENGINE_H
#define QUORVEL_ENGINE_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVEL_ENGINE_H */
