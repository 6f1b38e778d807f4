#version 410 core
// Copies a target over the viewport; its linear filtering does the upscale.
uniform sampler2D src;

in vec2 uv;
out vec4 fragColor;

void main()
{
	fragColor = texture( src, uv );
}
