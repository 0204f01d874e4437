vs_1_1
// clip position from c0..c3
dcl_position v0
dcl_color v1
dcl_texcoord0 v2
m4x4 oPos, v0, c0
mov oD0, v1
mov oT0.xy, v2
