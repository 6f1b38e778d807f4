#version 410 core
// Copies the visible part of the input into an echo slot.
uniform sampler2D inputTexture;
uniform vec2 maxUV;

in vec2 uv;
out vec4 fragColor;

void main()
{
	// At least half a texel inside the visible picture and from the base level, as the
	// effect's srcPM reads it.
	vec2 halfTexel = 0.5 / vec2( textureSize( inputTexture, 0 ) );
	vec2 inside = max( min( maxUV, vec2( 1.0 ) ) - halfTexel, halfTexel );
	fragColor = textureLod( inputTexture, clamp( uv * maxUV, halfTexel, inside ), 0.0 );
}
