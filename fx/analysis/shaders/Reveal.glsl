// Motion history at the stabilised input's size: texels where at least three of their
// nine neighbours changed since the last frame, with a soft trail that fades.
uniform sampler2D changedTex;  // 1 where a texel of the stabilised input changed enough
uniform sampler2D histTex;
uniform vec2 texel;
uniform float decay;
uniform float warm;

void main()
{
	// The nine texels around this one (edge texels repeat outside the picture) from four
	// 2 x 2 gathers at the corners of this texel. A gather lists its texels as left top,
	// right top, right bottom, left bottom.
	vec2 h = 0.5 * texel;
	vec4 belowLeft = textureGather( changedTex, uv + vec2( -h.x, -h.y ) );
	vec4 aboveRight = textureGather( changedTex, uv + vec2( h.x, h.y ) );
	vec4 belowRight = textureGather( changedTex, uv + vec2( h.x, -h.y ) );
	vec4 aboveLeft = textureGather( changedTex, uv + vec2( -h.x, h.y ) );
	float n = dot( belowLeft, vec4( 1.0 ) ) + aboveRight.x + aboveRight.y + aboveRight.z
	        + belowRight.z + aboveLeft.x;
	float raw = smoothstep( 2.5, 5.0, n ) * warm;

	float hb = 0.5 * texture( histTex, uv ).r
	         + 0.125 * ( texture( histTex, uv + vec2( 2.0 * texel.x, 0.0 ) ).r
	                   + texture( histTex, uv - vec2( 2.0 * texel.x, 0.0 ) ).r
	                   + texture( histTex, uv + vec2( 0.0, 2.0 * texel.y ) ).r
	                   + texture( histTex, uv - vec2( 0.0, 2.0 * texel.y ) ).r );
	fragColor = vec4( max( raw, hb * decay ), raw, 0.0, 1.0 );
}
