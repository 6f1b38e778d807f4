#version 410 core
// One triangle that covers the viewport; uv spans the visible part of the input.
uniform vec2 maxUV;
out vec2 uv;

void main() {
  vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  uv = corner * maxUV;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
